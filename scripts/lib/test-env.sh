# Environment of a test run: sanitizer reports are fatal and carry full stacks, suppressions cover
# third-party libraries only, Qt and Mesa draw on the X display in software. Source it before a
# hand-run ctest in a sanitizer build (DISPLAY and JACK_DEFAULT_SERVER are the caller's).
_pallomex_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# A test never starts a JACK server of its own: a missing server is a skip or a failure.
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
# Full stacks at allocation time, so leaks inside libraries without frame pointers are matched.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:print_stacktrace=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$_pallomex_top/tests/support/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$_pallomex_top/tests/support/tsan.supp"
unset _pallomex_top
