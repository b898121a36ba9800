// Test helper: adds favourites from a process of its own.
//   favourites_adder FOLDER PREFIX COUNT   adds FOLDER/PREFIX0 .. FOLDER/PREFIX(COUNT-1)
// Exits with 0 when every addition reported a change of the store.
#include "FavouritesStore.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    int failed = 0;
    for (int i = 0; i < args[3].toInt(); ++i) {
        if (!favourites::addFavourite(args[1] + QLatin1Char('/') + args[2] + QString::number(i)))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
