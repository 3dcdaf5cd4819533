# Runs the API fuzzers on each harness input with the trace on and checks
# their exit codes and calls.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${SEEDS} --harness ${FOLDER} RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "The harness inputs were not written")
endif()

# run(<input> [<program>]): the 32-bit fuzzer unless another is given.
function(run input)
    set(program ${PROGRAM})
    if(ARGC GREATER 1)
        set(program ${ARGV1})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} VELMOX_API_TRACE=1 VELMOX_API_HARNESS_ROWS=1
                            ${program} ${FLAGS} ${FOLDER}/${input}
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
