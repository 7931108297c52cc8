#ifndef PRIVATESETTINGS_H
#define PRIVATESETTINGS_H

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs a test class with the settings store in a temporary folder of its own.
// The store's location is fixed at first use, so the folder is set before
// anything else runs. The application class may be a GUI one.
#define ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(TestClass, ApplicationClass)                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir config;                                                                      \
        if (!config.isValid())                                                                     \
            return 1;                                                                              \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));                              \
        ApplicationClass app(argc, argv);                                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#define ULK_TEST_MAIN_PRIVATE_SETTINGS(TestClass)                                                  \
    ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(TestClass, QCoreApplication)

#endif
