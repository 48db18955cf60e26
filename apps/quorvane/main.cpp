// The windowed program.
#include "app/compositionroot.h"
#include "gui/shell/builtinwindows.h"
#include "gui/shell/windowedprogram.h"
#include "app/compositionroot.h"
#include "platform/allocator.h"

#include <QApplication>

int main(int argc, char **argv)
{
    ConfigureAllocator();
    RegisterBuiltInParts();
    QApplication app(argc, argv);
    WindowedProgram::SetUpApplication(app);
    RegisterBuiltInParts();
    RegisterBuiltInWindows();
    return WindowedProgram::Run(app, QApplication::arguments().mid(1));
}
