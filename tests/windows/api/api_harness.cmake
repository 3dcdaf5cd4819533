# Runs the API fuzzers on each harness input with the trace on and checks
# their exit codes and calls.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${SEEDS} --harness ${FOLDER} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "The harness inputs were not written")
endif()

# run(<input> [<program> [<option>...]]): the 32-bit fuzzer unless another
# is given, with the options after the test's.
function(run input)
    set(program ${PROGRAM})
    set(options ${ARGN})
    if(options)
        list(POP_FRONT options program)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} VELMOX_API_TRACE=1 VELMOX_API_HARNESS_ROWS=1
                            ${program} ${FLAGS} ${options} ${FOLDER}/${input}
                    RESULT_VARIABLE code ERROR_VARIABLE trace OUTPUT_QUIET)
    set(code ${code} PARENT_SCOPE)
    set(trace "${trace}" PARENT_SCOPE)
endfunction()

# expect(<message> <condition>...)
function(expect text)
    if(NOT (${ARGN}))
        message(SEND_ERROR "${text}\n${trace}")
    endif()
endfunction()

# Both reads of the hole reach the program's exception handler, which
# resumes at the spinner. (libFuzzer may run an input twice, the second
# time to look for leaks.)
run(hole_reads)
string(REGEX MATCHALL "CallWindowProcA\\([^)\n]*\\)" calls "${trace}")
string(REGEX MATCHALL "CallWindowProcA\\([^)\n]*\\): fault C0000005h" delivered "${trace}")
list(LENGTH calls called)
list(LENGTH delivered count)
expect("hole_reads: exit code ${code}" code EQUAL 0)
expect("hole_reads: ${count} of ${called} faults delivered" called GREATER_EQUAL 2 AND count EQUAL called)

# GetMessageA on an empty queue waits on: the input ends there.
run(get_message_blocks)
expect("get_message_blocks: exit code ${code}" code EQUAL 0)
string(FIND "${trace}" "GetMessageA(" asked)
string(REGEX MATCH "GetMessageA\\([^)]*\\): blocked" blocked "${trace}")
string(FIND "${trace}" "GetTickCount" after)
expect("get_message_blocks: GetMessageA was not called" NOT asked EQUAL -1)
expect("get_message_blocks: not blocked" blocked)
expect("get_message_blocks: a call after the blocked one" after EQUAL -1)

# A host crash is the fuzzer's find.
run(harness_null_read)
string(FIND "${trace}" "harness.read_null()" read)
expect("harness_null_read: the harness row was not called" NOT read EQUAL -1)
expect("harness_null_read: exit code 0" NOT code EQUAL 0)

# The limits libFuzzer keeps hold in each input's process: memory past the
# RSS limit stops the input while it runs, and a leak is found before the
# process ends; both are reported as libFuzzer reports them, the input
# kept under its SHA-1.
run(reservations_past_the_memory_limit ${PROGRAM} -rss_limit_mb=1024 -artifact_prefix=${FOLDER}/)
file(SHA1 ${FOLDER}/reservations_past_the_memory_limit hash)
string(REGEX MATCH "ERROR: libFuzzer: out-of-memory \\(used: ([0-9]+)Mb; limit: 1024Mb\\)" over "${trace}")
set(used "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "ReadProcessMemory\\([^)\n]*\\) =" copies "${trace}")
list(LENGTH copies copied)
expect("reservations_past_the_memory_limit: exit code ${code}" code EQUAL 71)
expect("reservations_past_the_memory_limit: no out-of-memory report" over AND used GREATER 1024)
expect("reservations_past_the_memory_limit: not stopped while it ran (${copied} copies)" copied LESS 24)
expect("reservations_past_the_memory_limit: the input was not kept" EXISTS ${FOLDER}/oom-${hash})

run(harness_leak ${PROGRAM} -artifact_prefix=${FOLDER}/)
file(SHA1 ${FOLDER}/harness_leak hash)
string(FIND "${trace}" "harness.leak()" leaked)
string(FIND "${trace}" "ERROR: LeakSanitizer: detected memory leaks" found)
expect("harness_leak: the harness row was not called" NOT leaked EQUAL -1)
expect("harness_leak: exit code ${code}" code EQUAL 77)
expect("harness_leak: no leak report" NOT found EQUAL -1)
expect("harness_leak: the input was not kept" EXISTS ${FOLDER}/leak-${hash})

# Every call of each find of both fuzzers comes back, or the find ends on
# the fatal stop its name says, and the sanitizers have nothing to report.
file(MAKE_DIRECTORY ${FOLDER}/16)
execute_process(COMMAND ${SEEDS16} --harness ${FOLDER}/16 RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "The 16-bit harness inputs were not written")
endif()
file(GLOB finds RELATIVE ${FOLDER} ${FOLDER}/find_* ${FOLDER}/16/find_*)
foreach(find ${finds})
    if(find MATCHES "^16/")
        run(${find} ${PROGRAM16})
    else()
        run(${find})
    endif()
    expect("${find}: exit code ${code}" code EQUAL 0)
    if(find MATCHES "_stops$")
        # The system's own answer to the find is a fatal stop.
        string(REGEX MATCHALL "\n[^\n]*\\): blocked" lost "\n${trace}")
        string(FIND "${trace}" "): fatal stop" stopped)
        expect("${find}: no fatal stop" NOT stopped EQUAL -1)
    else()
        string(REGEX MATCHALL "\n[^\n]*\\): (blocked|fatal stop)" lost "\n${trace}")
    endif()
    expect("${find}: a call did not come back" NOT lost)
endforeach()
