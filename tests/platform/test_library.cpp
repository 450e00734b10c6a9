// A shared library for the platform tests of loading a library at run time.
#if defined(_WIN32)
#define TEST_EXPORT __declspec(dllexport)
#else
#define TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TEST_EXPORT int tollvane_test_answer(int x) { return x * 2 + 1; }
