// The main of test programs that need Qt's application object, built once per kind of
// application: a QCoreApplication (FERRYWELL_TEST_CORE: the model's event queue), a
// QGuiApplication (FERRYWELL_TEST_GUI: the desktop layers' clipboard and images) or a
// QApplication (FERRYWELL_TEST_WIDGETS: views, screens, the shell). Only the last links
// Qt Widgets, so a widget that crept below the views fails to link in the tests below
// them. Runs offscreen unless the environment chose a platform.

#if defined(FERRYWELL_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(FERRYWELL_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#elif defined(FERRYWELL_TEST_CORE)
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#error "choose the kind of application: FERRYWELL_TEST_CORE, FERRYWELL_TEST_GUI or FERRYWELL_TEST_WIDGETS"
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
