/*
 * Passes the arguments to run_main and returns its exit code.
 */
#include <QtQml/qqmlextensionplugin.h>

#include "main/main_app.h"

// A statically linked QML plugin needs this reference to be registered.
Q_IMPORT_QML_PLUGIN(KorvantePlugin)

int main(int argc, char** argv) { return kr::run_main(argc, argv); }
