// Linked into every program of the sanitizer build: a sanitizer finding exits with a code of its
// own, so a script can tell it from a program's own failure (1: problems found, 2: usage).
// The environment's ASAN_OPTIONS / UBSAN_OPTIONS still override these per flag.
#define RTS_STR2(x) #x
#define RTS_STR(x) RTS_STR2(x)

extern "C" {
const char* __asan_default_options() { return "exitcode=" RTS_STR(RTS_SANITIZER_EXIT_CODE); }
const char* __ubsan_default_options() {
  return "exitcode=" RTS_STR(RTS_SANITIZER_EXIT_CODE) ":print_stacktrace=1";
}
const char* __lsan_default_options() { return "exitcode=" RTS_STR(RTS_SANITIZER_EXIT_CODE); }
}
