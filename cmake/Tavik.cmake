# Shared build helpers.

macro(tavik_set_compile_options)
    add_compile_options(-Wall -Wextra -Wno-unused-parameter)
    if(TAVIK_SANITIZE)
        add_compile_options(-fsanitize=${TAVIK_SANITIZE} -fno-omit-frame-pointer)
        add_link_options(-fsanitize=${TAVIK_SANITIZE})
    endif()
    add_compile_definitions(QT_NO_KEYWORDS)
endmacro()

# Adds the subfolders of the current folder that have a CMakeLists.txt, in the order given.
function(tavik_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# tavik_add_test(<name> SOURCES <files...> LIBS <targets...> [XVFB] [ENV <VAR=value...>] [TIMEOUT <s>])
# One GoogleTest executable run as one CTest test, with the offscreen Qt platform, or with XVFB
# on a private Xvfb of its own (1920x1080) through the xcb platform.
function(tavik_add_test name)
    cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tavik_test_support ${ARG_LIBS})
    if(ARG_XVFB)
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb $<TARGET_FILE:${name}>)
        set(platform xcb)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(platform offscreen)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # No test reaches the developer's own session bus.
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=${platform};DBUS_SESSION_BUS_ADDRESS=disabled:;${ARG_ENV}")
endfunction()

# tavik_add_qml_module(<target> URI <uri> [SOURCES <files...>] [QML_FILES <files...>]
#                      [RESOURCES <files...>])
# One static library that is also the QML module <uri> (version 1.0), its files under the
# resource prefix /qt/qml, which tavik::setUpQmlEngine adds to an engine's import path. Linking
# <target> links its QML plugin as well, so executables and tests need no Q_IMPORT_QML_PLUGIN.
# QML files that use the module's own C++ types import the module by name.
function(tavik_add_qml_module target)
    cmake_parse_arguments(ARG "" "URI" "SOURCES;QML_FILES;RESOURCES" ${ARGN})
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    set(files)
    foreach(kind SOURCES QML_FILES RESOURCES)
        if(ARG_${kind})
            list(APPEND files ${kind} ${ARG_${kind}})
        endif()
    endforeach()
    qt_add_library(${target} STATIC)
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
        ${files})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # The plugin registers the module's types; without it the module is "not installed".
    target_link_libraries(${target} INTERFACE ${target}plugin)
endfunction()
