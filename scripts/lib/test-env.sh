# Environment of a test run: sanitizer reports are fatal and print stacks, suppressions cover
# third-party libraries only, Qt and Mesa draw on the X display in software. Source it before a
# hand-run ctest in a sanitizer build (DISPLAY and JACK_DEFAULT_SERVER are the caller's).
_pallomex_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# A test never starts a JACK server of its own: a missing server is a skip or a failure.
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
# verify_asan_link_order=0 allows PALLOMEX_ASAN_PRELOAD below.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:print_stacktrace=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$_pallomex_top/tests/support/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$_pallomex_top/tests/support/tsan.supp"
# Mesa unloads its software driver before LeakSanitizer looks, which leaves the driver's one-time
# allocations unreachable and unnamed. Preloaded, it stays: run the ASan tests as
#   LD_PRELOAD=$PALLOMEX_ASAN_PRELOAD ctest --test-dir build-asan
# (the other builds need no preload).
PALLOMEX_ASAN_PRELOAD=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
export PALLOMEX_ASAN_PRELOAD
unset _pallomex_top
