# ulk_export_framework(<target>)
# The executable carries the whole plugin framework and exports its symbols,
# so that the plugin libraries it loads use the program's copy of the
# framework instead of linking one of their own. The archives come first in
# full; their later mentions on the link line then add nothing.
function(ulk_export_framework target)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    target_link_options(${target} PRIVATE
        "SHELL:LINKER:--whole-archive $<TARGET_FILE:plugin> $<TARGET_FILE:foundation> LINKER:--no-whole-archive")
endfunction()
