# ulk_add_rpm(<target> <spec> <package file name>)
# Builds an rpm package from a spec file with rpmbuild into this directory's
# build tree; nothing goes to the host's rpm database or home directory. The
# package's path is the global property <target>_FILE. Without rpmbuild
# nothing is built and the property stays unset.
function(ulk_add_rpm target spec package)
    find_program(RPMBUILD rpmbuild)
    if(NOT RPMBUILD)
        message(STATUS "rpmbuild not found: no ${package}")
        return()
    endif()
    set(top ${CMAKE_CURRENT_BINARY_DIR}/rpm)
    set(output ${top}/RPMS/noarch/${package})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${top}/home
        COMMAND ${CMAKE_COMMAND} -E env HOME=${top}/home
            ${RPMBUILD} --quiet --define "_topdir ${top}" --define "_dbpath ${top}/db"
            -bb ${spec}
        DEPENDS ${spec}
        COMMENT "Building the rpm package ${package}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
    set_property(GLOBAL PROPERTY ${target}_FILE ${output})
endfunction()
