# Build helpers shared by every subsystem.
#
# Folders are globbed when the build is configured, which scripts/build does
# before every build; a glob checked at build time would make ninja re-run
# CMake on every dry run. Files written at configure time keep their time
# when their contents stay, so that a second build has nothing to do.

# velmox_write_file(<path> <text>...)
# Writes the joined texts to <path> at configure time, unless it holds them.
function(velmox_write_file path)
    string(CONCAT text ${ARGN})
    file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# Every library is shared: the interpreter alone is hundreds of MB of code,
# and each test program links only its own code against one copy of it.
# Each library names only the libraries below it and links with
# --no-undefined, so a call upward fails the link. The emulated Windows is
# one library of parts, one per room. Linking a part by name links the
# library it is built into.

# velmox_library(<target> [PART_OF <library>] [SOURCES <files>...] [DEPS <targets>...])
# A shared library of SOURCES, by default every .cpp file directly in the
# calling folder. With PART_OF, the files are built into <library>, a
# library of the same kind, instead.
function(velmox_library target)
    cmake_parse_arguments(ARG "" "PART_OF" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    velmox_resolve_deps(deps ${ARG_DEPS})
    if(ARG_PART_OF)
        add_library(${target} OBJECT ${ARG_SOURCES})
        set_property(GLOBAL APPEND PROPERTY velmox_parts_of_${ARG_PART_OF} ${target})
        set_property(GLOBAL APPEND PROPERTY velmox_libraries_with_parts ${ARG_PART_OF})
        set_property(GLOBAL PROPERTY velmox_part_${target} ${ARG_PART_OF})
        list(REMOVE_ITEM deps ${ARG_PART_OF})
    else()
        add_library(${target} SHARED ${ARG_SOURCES})
        # Each library names every library it uses. Sanitizer runtimes live
        # in the programs only, so their libraries are left to the loader.
        if(NOT VELMOX_SANITIZE AND NOT VELMOX_THREAD_SANITIZE)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${deps})
endfunction()

# Links every part built into each library; called once all folders are in.
function(velmox_link_parts)
    get_property(targets GLOBAL PROPERTY velmox_libraries_with_parts)
    list(REMOVE_DUPLICATES targets)
    foreach(library ${targets})
        get_property(parts GLOBAL PROPERTY velmox_parts_of_${library})
        target_link_libraries(${library} PUBLIC ${parts})
    endforeach()
endfunction()

# Sets <out> to the targets to link for <deps>: a part names its library.
# A part is known once its folder is in, so folders come in dependency order.
function(velmox_resolve_deps out)
    set(result)
    foreach(dep ${ARGN})
        get_property(library GLOBAL PROPERTY velmox_part_${dep})
        if(library)
            list(APPEND result ${library})
        else()
            list(APPEND result ${dep})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# GoogleTest's summary when every case of a program skipped: nothing passed,
# and the list of skipped cases ends the output. A program that failed a case
# or printed anything after the list (a sanitizer report) does not match, so
# ctest never reports a failure as a skip.
set(VELMOX_ALL_SKIPPED
    "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

# velmox_tests(<prefix> [STAND_INS] [DEPS <targets>...])
# One GoogleTest program and one ctest test for each *_test.cpp file in the
# calling folder; foo_test.cpp becomes the test "<prefix>.foo", so
# ctest -R '^<prefix>\.' runs one subsystem. A program whose cases all
# skipped shows as skipped. STAND_INS: the programs define members of the
# libraries they load, in place of the libraries' own for every caller, so
# AddressSanitizer is not to report the second definition.
function(velmox_tests prefix)
    cmake_parse_arguments(ARG "STAND_INS" "" "DEPS" ${ARGN})
    velmox_resolve_deps(deps ${ARG_DEPS})
    file(GLOB tests ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(source ${tests})
        get_filename_component(stem ${source} NAME_WE)
        string(REGEX REPLACE "_test$" "" name ${stem})
        set(target test_${prefix}_${name})
        string(REPLACE "." "_" target ${target})
        add_executable(${target} ${source})
        target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main GTest::gmock)
        target_compile_definitions(${target} PRIVATE
            VELMOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
            VELMOX_TEST_INPUTS="${CMAKE_CURRENT_SOURCE_DIR}/inputs")
        add_test(NAME ${prefix}.${name} COMMAND ${target})
        set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION "${VELMOX_ALL_SKIPPED}")
        set(environment)
        if(ARG_STAND_INS)
            list(APPEND environment "ASAN_OPTIONS=set:detect_odr_violation=0")
        endif()
        if(environment)
            set_tests_properties(${prefix}.${name} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
        endif()
        # tests_<prefix> builds a subsystem's tests alone.
        if(NOT TARGET tests_${prefix})
            add_custom_target(tests_${prefix})
        endif()
        add_dependencies(tests_${prefix} ${target})
    endforeach()
endfunction()

# velmox_replaces_new(<target>)
# The program replaces the global operator new and delete (counting them).
# ThreadSanitizer's runtime brings its own; the program's, linked first, are
# the ones it uses.
function(velmox_replaces_new target)
    if(VELMOX_THREAD_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,--allow-multiple-definition)
    endif()
endfunction()

# velmox_benchmarks(<name> [DEPS <targets>...])
# One Google Benchmark program of every .cpp file in the calling folder.
function(velmox_benchmarks name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    velmox_resolve_deps(deps ${ARG_DEPS})
    file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_executable(bench_${name} ${sources})
        target_link_libraries(bench_${name} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
    endif()
endfunction()

# Adds every child folder of the calling folder that has a CMakeLists.txt.
function(velmox_add_child_folders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# velmox_fuzzer(<test> SOURCES <files>... [DEPS <targets>...] [SEEDS <folders>...]
#               [SEED_WRITER <target>] [SECONDS <n>] [MAX_LEN <bytes>]
#               [MALLOC_LIMIT_MB <n>] [DICT <file>] [ENVIRONMENT <VAR=value>...])
# In the sanitizer tree only: a libFuzzer program of SOURCES (the fuzz entry
# and the library sources it should instrument for coverage) and the ctest
# test <test>, labelled fuzz, which fuzzes for SECONDS (60 by default) from a
# corpus in the build tree. The corpus grows from the SEEDS folders and from
# the files the SEED_WRITER program writes into it (run first, as the test
# <test>_seeds). MAX_LEN, MALLOC_LIMIT_MB and DICT become libFuzzer's
# -max_len, -malloc_limit_mb and -dict; ENVIRONMENT is the test's.
function(velmox_fuzzer test)
    if(NOT VELMOX_SANITIZE)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SEED_WRITER;SECONDS;MAX_LEN;MALLOC_LIMIT_MB;DICT" "SOURCES;DEPS;SEEDS;ENVIRONMENT"
                          ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 60)
    endif()
    string(REPLACE "." "_" target fuzz_${test})
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    velmox_resolve_deps(deps ${ARG_DEPS})
    target_link_libraries(${target} PRIVATE ${deps})

    set(options)
    if(ARG_MAX_LEN)
        list(APPEND options -max_len=${ARG_MAX_LEN})
    endif()
    if(ARG_MALLOC_LIMIT_MB)
        list(APPEND options -malloc_limit_mb=${ARG_MALLOC_LIMIT_MB})
    endif()
    if(ARG_DICT)
        get_filename_component(dict ${ARG_DICT} ABSOLUTE)
        list(APPEND options -dict=${dict})
    endif()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${test} COMMAND ${target} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=4096
                                  ${options} ${corpus} ${ARG_SEEDS})
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 LABELS fuzz)
    if(ARG_ENVIRONMENT)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_SEED_WRITER)
        add_test(NAME ${test}_seeds COMMAND ${ARG_SEED_WRITER} ${corpus})
        set_tests_properties(${test}_seeds PROPERTIES TIMEOUT 300 FIXTURES_SETUP ${target}_corpus)
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${target}_corpus)
    endif()
endfunction()

# velmox_nasm_header(<target> <file.asm>...)
# Assembles each program with `nasm -f bin` into the header
# programs/<stem>.h of the calling folder's build tree, which holds
# `programs::<stem>`, an `inline constexpr std::uint8_t` array of its bytes,
# and lets <target> include it as "programs/<stem>.h". The program's folder
# is nasm's include path; a change to an included file re-assembles it.
function(velmox_nasm_header target)
    find_program(VELMOX_NASM nasm REQUIRED)
    set(outputs)
    foreach(source ${ARGN})
        get_filename_component(source ${source} ABSOLUTE)
        get_filename_component(stem ${source} NAME_WE)
        get_filename_component(folder ${source} DIRECTORY)
        string(MAKE_C_IDENTIFIER ${stem} name)
        set(binary ${CMAKE_CURRENT_BINARY_DIR}/programs/${stem}.bin)
        set(header ${CMAKE_CURRENT_BINARY_DIR}/programs/${stem}.h)
        add_custom_command(
            OUTPUT ${header}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/programs
            # nasm's -MD leaves out included files, so the dependencies come
            # from a run of their own.
            COMMAND ${VELMOX_NASM} -f bin -I${folder}/ -M -MT ${header} -MF ${binary}.d ${source}
            COMMAND ${VELMOX_NASM} -f bin -w+all -Werror -I${folder}/ -o ${binary} ${source}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${header} -DNAME=${name}
                    -P ${PROJECT_SOURCE_DIR}/cmake/nasm_header.cmake
            DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/nasm_header.cmake
            DEPFILE ${binary}.d
            COMMENT "Assembling ${stem}.asm"
            VERBATIM)
        list(APPEND outputs ${header})
    endforeach()
    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# velmox_pe_fixture(<target> <file> SOURCES <files>... [IMPORTS <.def files>...]
#                   [OPTIONS <compiler options>...] [LIBRARIES <libraries>...]
#                   [RESOURCE_FILES <files>...] [DEFAULT_RUNTIME])
# Builds the Windows program or DLL <file> (a name ending in .dll is a DLL)
# with the mingw-w64 i686 cross compiler into pe/ of the calling folder's
# build tree, before <target>. SOURCES are C files, resource scripts (.rc,
# compiled by windres) and, for a DLL, its export definitions (.def);
# RESOURCE_FILES are the icons, cursors and bitmaps the scripts name. Each
# IMPORTS definition becomes an import library the file links against. The
# programs are freestanding, with the entry `entry`, and link kernel32 and
# msvcrt, after the LIBRARIES of the toolchain (-lddraw), which come after
# the sources as archives must; DEFAULT_RUNTIME builds a `main` with the compiler's own C
# runtime start-up instead. The folder is `velmox_pe_fixture_folder`.
function(velmox_pe_fixture target file)
    cmake_parse_arguments(ARG "DEFAULT_RUNTIME" "" "SOURCES;IMPORTS;OPTIONS;LIBRARIES;RESOURCE_FILES" ${ARGN})
    find_program(VELMOX_MINGW_GCC i686-w64-mingw32-gcc REQUIRED)
    find_program(VELMOX_MINGW_WINDRES i686-w64-mingw32-windres REQUIRED)
    find_program(VELMOX_MINGW_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/pe)
    set(velmox_pe_fixture_folder ${folder} PARENT_SCOPE)
    set(output ${folder}/${file})
    get_filename_component(stem ${file} NAME_WE)
    set(inputs)
    set(depends)
    foreach(source ${ARG_SOURCES})
        get_filename_component(source ${source} ABSOLUTE)
        list(APPEND depends ${source})
        if(source MATCHES "\\.rc$")
            get_filename_component(name ${source} NAME_WE)
            set(object ${folder}/${stem}_${name}_rc.o)
            # The preprocessor names the scripts a script includes; the
            # images they name come as RESOURCE_FILES.
            add_custom_command(
                OUTPUT ${object}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                COMMAND ${VELMOX_MINGW_WINDRES} --preprocessor=${VELMOX_MINGW_GCC}
                        --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                        --preprocessor-arg=-MD --preprocessor-arg=-MF --preprocessor-arg=${object}.d
                        --preprocessor-arg=-MT --preprocessor-arg=${object}
                        -O coff -o ${object} ${source}
                DEPENDS ${source} ${ARG_RESOURCE_FILES}
                DEPFILE ${object}.d
                COMMENT "Compiling the resources of ${file}"
                VERBATIM)
            list(APPEND inputs ${object})
            list(APPEND depends ${object})
        else()
            list(APPEND inputs ${source})
        endif()
    endforeach()
    set(libraries)
    foreach(definition ${ARG_IMPORTS})
        get_filename_component(definition ${definition} ABSOLUTE)
        get_filename_component(name ${definition} NAME_WE)
        set(library ${folder}/lib${name}.a)
        # One rule per import library, whichever fixture asks for it first.
        get_property(made GLOBAL PROPERTY velmox_pe_library_${name})
        if(NOT made)
            set_property(GLOBAL PROPERTY velmox_pe_library_${name} TRUE)
            add_custom_command(
                OUTPUT ${library}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                COMMAND ${VELMOX_MINGW_DLLTOOL} -k -d ${definition} -l ${library}
                DEPENDS ${definition}
                COMMENT "Making the import library of ${name}"
                VERBATIM)
        endif()
        list(APPEND libraries ${library})
        list(APPEND depends ${library})
    endforeach()
    if(ARG_DEFAULT_RUNTIME)
        set(common -O2 -s)
        set(kind)
    else()
        set(common -O2 -s -ffreestanding -fno-builtin -fno-asynchronous-unwind-tables -nostdlib -nostartfiles)
        if(file MATCHES "\\.dll$")
            set(kind -shared -Wl,-e,0 -Wl,--enable-reloc-section)
        else()
            set(kind -Wl,-e,_entry)
        endif()
    endif()
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        # Programs include the tests' shared guest headers by repository path.
        COMMAND ${VELMOX_MINGW_GCC} ${common} ${kind} -I${PROJECT_SOURCE_DIR} ${ARG_OPTIONS} -o ${output} ${inputs}
                ${libraries} ${ARG_LIBRARIES} -lkernel32 -lmsvcrt
        DEPENDS ${depends}
        COMMENT "Building the Windows fixture ${file}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER ${target}_${file} fixture)
    add_custom_target(${fixture} DEPENDS ${output})
    add_dependencies(${target} ${fixture})
endfunction()
