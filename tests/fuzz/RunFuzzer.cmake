# Runs one libFuzzer binary for a bounded time on a fresh copy of its corpus
# (the fuzzer adds what it finds to the copy, never to the repository).
#   cmake -DFUZZER=... -DCORPUS=... -DSCRATCH=... -DARTIFACTS=... -DSECONDS=... -DSUPPRESSIONS=... -P RunFuzzer.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH} ${ARTIFACTS})
file(COPY ${CORPUS}/ DESTINATION ${SCRATCH})

# A report of the undefined-behaviour sanitizer counts as a fault, as a crash does.
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1:suppressions=${SUPPRESSIONS}/ubsan.supp")
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
set(ENV{LSAN_OPTIONS} "suppressions=${SUPPRESSIONS}/lsan.supp")

execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix=${ARTIFACTS}/ ${SCRATCH}
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the failing input is in ${ARTIFACTS}. "
                        "Fix the fault, then add the input to ${CORPUS} as a regression.")
endif()
