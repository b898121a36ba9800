#include "Application.h"
#include "Formatting.h"
#include "Mainform.h"

int main(int argc, char *argv[])
{
    RvApplication app(argc, argv);
    RvApplication::installSettingsMessages();
    AppFormatSettings();   // built once, before any window formats a number
    TMainform mainform;
    mainform.show();
    return app.exec();
}
