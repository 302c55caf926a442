// The configuration menu, where every setting is edited.
#pragma once

void configMenu();
