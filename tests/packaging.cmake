# Checks of what gets installed, run by CTest with cmake -P:
#   -DCHECK=man -DPAGE=<file.1>           the page renders without warnings
#   -DCHECK=install -DBUILD_DIR=<dir>     cmake --install puts programs and pages in place
#   -DCHECK=deb -DBUILD_DIR=<dir>         cpack -G DEB makes a package with both, and
#                                         lintian (when present) finds no error or warning
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

if(CHECK STREQUAL "man")
  execute_process(COMMAND groff -man -ww -z ${PAGE}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("groff -man -ww -z ${PAGE}: ${warnings}")
  endif()
  find_program(MANDOC mandoc)
  if(MANDOC)
    execute_process(COMMAND ${MANDOC} -T lint -W warning ${PAGE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE warnings ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0)
      fail("mandoc -T lint ${PAGE}: ${warnings}")
    endif()
  endif()

elseif(CHECK STREQUAL "install")
  set(prefix ${BUILD_DIR}/install-check)
  file(REMOVE_RECURSE ${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    fail("cmake --install failed")
  endif()
  foreach(file bin/tiltpair bin/tiltpair-pairs bin/tiltpair-table bin/tiltpair-plot
               share/man/man1/tiltpair.1.gz share/man/man1/tiltpair-pairs.1.gz
               share/man/man1/tiltpair-table.1.gz share/man/man1/tiltpair-plot.1.gz
               share/doc/tiltpair/copyright share/doc/tiltpair/changelog.gz)
    if(NOT EXISTS ${prefix}/${file})
      fail("not installed: ${file}")
    endif()
  endforeach()
  execute_process(COMMAND ${prefix}/bin/tiltpair RESULT_VARIABLE status OUTPUT_VARIABLE usage)
  if(NOT status EQUAL 1 OR NOT usage MATCHES "^Usage:\n")
    fail("installed tiltpair does not run: ${status} ${usage}")
  endif()
  file(REMOVE_RECURSE ${prefix})

elseif(CHECK STREQUAL "deb")
  set(work ${BUILD_DIR}/deb-check)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND cpack -G DEB -B ${work} --config ${BUILD_DIR}/CPackConfig.cmake
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  file(GLOB packages ${work}/*.deb)
  if(NOT status EQUAL 0 OR NOT packages)
    fail("cpack -G DEB failed: ${log}")
  endif()
  list(GET packages 0 package)
  execute_process(COMMAND dpkg-deb -f ${package} Package Version Maintainer Section Description
                  OUTPUT_VARIABLE fields)
  foreach(expected "Package: tiltpair" "Version: ${VERSION}" "Maintainer: " "Section: science" "Description: ")
    string(FIND "${fields}" "${expected}" at)
    if(at EQUAL -1)
      fail("package field missing: ${expected}\n${fields}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb -c ${package} OUTPUT_VARIABLE contents)
  foreach(file usr/bin/tiltpair usr/bin/tiltpair-pairs usr/bin/tiltpair-table usr/bin/tiltpair-plot
               usr/share/man/man1/tiltpair.1.gz usr/share/man/man1/tiltpair-pairs.1.gz
               usr/share/man/man1/tiltpair-table.1.gz usr/share/man/man1/tiltpair-plot.1.gz
               usr/share/doc/tiltpair/copyright usr/share/doc/tiltpair/changelog.gz)
    string(FIND "${contents}" "./${file}\n" at)
    if(at EQUAL -1)
      fail("package lacks ${file}:\n${contents}")
    endif()
  endforeach()
  # What a distribution checks: no error and no warning from lintian.
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${package}
                    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT status EQUAL 0)
      fail("lintian ${package}:\n${report}")
    endif()
  endif()
  file(REMOVE_RECURSE ${work})
else()
  fail("unknown CHECK '${CHECK}'")
endif()
