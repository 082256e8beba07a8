// The main() of a program that holds several Qt Test programs of one module
// (see lnvo3_folded_qt_tests): the first argument names the test to run, the
// rest go to it as its own arguments. A test that starts its own program again
// (a child mode) reaches the same test: the name is passed on in the
// environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define LNVO3_FOLDED(name) int lnvo3_test_main_##name(int, char **);
#include "folded_tests.h"
#undef LNVO3_FOLDED

namespace {

struct FoldedTest
{
    const char *name;
    int (*run)(int, char **);
};

const FoldedTest tests[] = {
#define LNVO3_FOLDED(name) {#name, lnvo3_test_main_##name},
#include "folded_tests.h"
#undef LNVO3_FOLDED
};

const char *const inheritedName = "LNVO3_FOLDED_TEST";

const FoldedTest *find(const char *name)
{
    for (const FoldedTest &test : tests) {
        if (std::strcmp(test.name, name) == 0)
            return &test;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2) {
        if (const FoldedTest *test = find(argv[1])) {
            setenv(inheritedName, test->name, 1);
            argv[1] = argv[0];
            return test->run(argc - 1, argv + 1);
        }
    }
    if (const char *name = std::getenv(inheritedName)) {
        if (const FoldedTest *test = find(name))
            return test->run(argc, argv);
    }
    std::fprintf(stderr, "Usage: %s <test> [Qt Test arguments]\nTests:", argc > 0 ? argv[0] : "");
    for (const FoldedTest &test : tests)
        std::fprintf(stderr, " %s", test.name);
    std::fprintf(stderr, "\n");
    return 2;
}
