// A bare QApplication of the Qt we build with, as the reference for which switches Qt
// takes out of the arguments: it prints what Qt left, one argument per line.
// Usage: ferrywell-test-bare-qt-arguments ARGUMENT...

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
}
