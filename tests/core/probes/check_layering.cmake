# Builds the layering probes of one build folder and checks what they prove:
#   pw_probe_core_only         a source of Qt Core and core headers builds against pw_core;
#   pw_probe_widget_<library>  a source including <QWidget> does not build against <library>.
# Usage: cmake -DBUILD_DIR=<build folder> "-DLIBRARIES=pw_core;pw_settings" -P check_layering.cmake
function(build_probe target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(pw_probe_core_only rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "A Qt Core source with core headers does not build against pw_core:\n${out}")
endif()

foreach(library ${LIBRARIES})
  build_probe(pw_probe_widget_${library} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "A source including <QWidget> built against ${library}: a widget header reaches it")
  endif()
  # It must fail for the missing header, not for some other reason.
  if(NOT out MATCHES "QWidget'?:? (No such file|file not found)")
    message(FATAL_ERROR "The <QWidget> probe for ${library} failed for another reason:\n${out}")
  endif()
  message(STATUS "${library}: <QWidget> is out of reach")
endforeach()
