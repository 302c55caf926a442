#pragma once

// The animated introduction, shown at the first run and with /INTRO.
void showIntroduction();
