#include "shell/mainmenu.h"

#include "platform/dos.h"
#include "shell/errors.h"
#include "shell/startup.h"

// Placeholder until the button kit lands: a key returns to DOS.
void runMainMenu() {
    dos::readKey();
    dos::closeAllFiles();
    restoreDosScreen();
    dos::exitProgram(EXIT_OK);
}
