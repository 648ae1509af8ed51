# Builds the layering probes of one build folder and checks what they prove:
#   pw_probe_core_only           a source of Qt Core and core headers builds against pw_core;
#   pw_probe_widget_<library>    a source including <QWidget> does not build against <library>;
#   pw_probe_qualified_<library> nor one including <QtWidgets/QWidget>;
#   each of UP_PROBES            a source including a header of a higher layer does not build
#                                against the lower library.
# Each refused probe must fail for the reason it was written for, never for another one.
# Usage: cmake -DBUILD_DIR=<build folder> "-DLIBRARIES=pw_core;pw_settings" "-DUP_PROBES=..." -P check_layering.cmake
function(build_probe target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

function(expect_refused target why reason)
  build_probe(${target} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${target} built: ${why}")
  endif()
  if(NOT out MATCHES "${reason}")
    message(FATAL_ERROR "${target} failed for another reason than ${why}:\n${out}")
  endif()
  message(STATUS "${target}: refused (${why})")
endfunction()

build_probe(pw_probe_core_only rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "A Qt Core source with core headers does not build against pw_core:\n${out}")
endif()

foreach(library ${LIBRARIES})
  expect_refused(pw_probe_widget_${library} "<QWidget> reaches ${library}"
                 "QWidget'?:? (No such file|file not found)")
  expect_refused(pw_probe_qualified_${library} "<QtWidgets/QWidget> reaches ${library}"
                 "Qt Widgets is out of reach of this library")
endforeach()

foreach(probe ${UP_PROBES})
  expect_refused(${probe} "a higher layer's header reaches a lower library" "(No such file|file not found)")
endforeach()
