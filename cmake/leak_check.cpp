// Built into every Qt program of a sanitized tree. The leak check runs as the
// application object ends, while the program's singletons still hold what
// they keep for the life of the process: the sanitizer's own check at exit
// comes after the static destructors, which would make all of that look
// leaked.
#include <QtCore/QCoreApplication>

#include <sanitizer/lsan_interface.h>

namespace {
void checkLeaks()
{
    __lsan_do_leak_check();
}

void installLeakCheck()
{
    qAddPostRoutine(checkLeaks);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installLeakCheck)
