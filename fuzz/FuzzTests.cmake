# CTest runs of the fuzz targets of a fuzz build (the fuzz preset's build folder): each target
# replays its seed corpus and regression cases, then fuzzes for a few seconds. Included by the
# fuzz build itself and by the debug build, whose ctest is the one `make test` runs.
set(QUARDOVIN_FUZZ_SECONDS 4 CACHE STRING "Seconds each fuzz target fuzzes under ctest")

# Labelled fuzz, and needs-fuzz besides (NEEDS_FUZZ_TREE) where another tree than the fuzz build
# runs them.
function(quardovin_fuzz_tests fuzz_build_dir)
  cmake_parse_arguments(PARSE_ARGV 1 run "NEEDS_FUZZ_TREE" "" "")
  set(labels fuzz)
  if(run_NEEDS_FUZZ_TREE)
    list(APPEND labels needs-fuzz)
  endif()
  set(fuzz_source_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  foreach(target car_file_load catalogue_names menu_keys editor_clicks)
    set(seeds ${fuzz_build_dir}/fuzz/corpus/${target})
    set(regressions ${fuzz_source_dir}/regressions/${target})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${target})
    add_test(NAME fuzz.${target}.replay
             COMMAND ${fuzz_source_dir}/run_target.sh ${fuzz_build_dir}/fuzz/fuzz_${target} replay
                     ${seeds} ${regressions})
    add_test(NAME fuzz.${target}.run
             COMMAND ${fuzz_source_dir}/run_target.sh ${fuzz_build_dir}/fuzz/fuzz_${target}
                     ${QUARDOVIN_FUZZ_SECONDS} ${seeds} ${regressions} ${work})
    set_tests_properties(fuzz.${target}.replay fuzz.${target}.run PROPERTIES
                         TIMEOUT 300 LABELS "${labels}"
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endfunction()
