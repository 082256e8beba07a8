#pragma once
// Test hook of the program-level tests: with the environment variable
// LNVO3_TEST_DISMISS_DIALOGS set, every dialog that appears writes
// "Dialog shown: " and its texts to the standard error stream and is
// dismissed at once, so a run driven from outside never waits for a click.
// LNVO3_TEST_DIALOG_ANSWERS may name buttons, by object name and separated
// by commas: the next dialog that has the first named button gets that
// button clicked instead, and so on down the list. "accept:<class>" accepts
// the next dialog of that class (its proposal taken as it stands), and
// "keep:<class>" leaves it open.
class QCoreApplication;

void installTestDialogDismisser(QCoreApplication *application);
