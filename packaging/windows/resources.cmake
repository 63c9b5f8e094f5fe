# The Windows programs' resources, read by the top CMakeLists.txt: the icon made from the shipped
# PNGs (the largest an icon holds is 256 x 256), the version information and the manifests
# (program.manifest.in: per-monitor DPI awareness and the common controls of today for the
# editor's window, UTF-8, long paths and the systems it is made for for every program). Nothing
# outside a Windows build.
if(NOT WIN32)
  function(quardovin_windows_resources)
  endfunction()
  function(quardovin_windows_manifest)
  endfunction()
  return()
endif()
enable_language(RC)

set(QUARDOVIN_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})
# The icon of every program and of the installer.
set(QUARDOVIN_ICO ${CMAKE_BINARY_DIR}/quardovin.ico)
set(ico_pngs)
foreach(side IN LISTS QUARDOVIN_ICON_SIDES)
  if(side LESS_EQUAL 256)
    list(APPEND ico_pngs ${PROJECT_SOURCE_DIR}/data/icons/${side}x${side}.png)
  endif()
endforeach()
add_custom_command(
  OUTPUT ${QUARDOVIN_ICO}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/windows/make_ico.py ${QUARDOVIN_ICO}
          ${ico_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/windows/make_ico.py ${ico_pngs}
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(quardovin_ico DEPENDS ${QUARDOVIN_ICO})

# The two manifests: a window's and a console program's.
foreach(kind window console)
  set(QUARDOVIN_MANIFEST_FOR "a program of the console")
  set(QUARDOVIN_MANIFEST_WINDOW_NOTE "")
  set(QUARDOVIN_MANIFEST_DPI "")
  set(QUARDOVIN_MANIFEST_CONTROLS "")
  if(kind STREQUAL window)
    set(QUARDOVIN_MANIFEST_FOR "the editor's window")
    set(QUARDOVIN_MANIFEST_WINDOW_NOTE "\n     The window is laid out in the display's own pixels on every monitor (per-monitor DPI\n     awareness v2, else v1): at 150 % Windows does not stretch its picture. Its message boxes take\n     the common controls of today.")
    set(QUARDOVIN_MANIFEST_DPI "\n      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
    set(QUARDOVIN_MANIFEST_CONTROLS "\n  <dependency>\n    <dependentAssembly>\n      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n    </dependentAssembly>\n  </dependency>")
  endif()
  set(QUARDOVIN_MANIFEST_${kind} ${CMAKE_BINARY_DIR}/quardovin-${kind}.manifest)
  configure_file(${QUARDOVIN_WINDOWS_DIR}/program.manifest.in ${QUARDOVIN_MANIFEST_${kind}} @ONLY)
endforeach()

# Windows' version numbers have four parts.
set(QUARDOVIN_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
if(PROJECT_VERSION_PATCH)
  set(QUARDOVIN_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
endif()

# Gives a shipped program its resources: the icon, the version information that names it FILE
# (quardovin.exe) with DESCRIPTION, and the manifest of KIND (window or console).
function(quardovin_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 rc "" "FILE;DESCRIPTION;KIND" "")
  set(QUARDOVIN_RC_FILE ${rc_FILE})
  get_filename_component(QUARDOVIN_RC_NAME ${rc_FILE} NAME_WE)
  set(QUARDOVIN_RC_DESCRIPTION ${rc_DESCRIPTION})
  set(QUARDOVIN_RC_MANIFEST ${QUARDOVIN_MANIFEST_${rc_KIND}})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${QUARDOVIN_WINDOWS_DIR}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${QUARDOVIN_ICO};${QUARDOVIN_RC_MANIFEST}")
  add_dependencies(${target} quardovin_ico)
endfunction()

# Gives a program that is not shipped (the test program) the console's manifest alone.
function(quardovin_windows_manifest target)
  set(QUARDOVIN_MANIFEST ${QUARDOVIN_MANIFEST_console})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  configure_file(${QUARDOVIN_WINDOWS_DIR}/manifest.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QUARDOVIN_MANIFEST})
endfunction()
