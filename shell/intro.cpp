#include "shell/intro.h"

#include "platform/dos.h"

// Placeholder until the window kit lands: waits for a key.
void showIntroduction() { dos::readKey(); }
