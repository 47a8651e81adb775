# What the toolchain offers to build faster, each used only where it is installed: a compiler
# cache and a faster linker. Neither changes what is built.
find_program(VOXALY_CCACHE ccache)
if(VOXALY_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Precompiled headers are cached only when ccache may ignore their time stamps and defines.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VOXALY_CCACHE})
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VOXALY_HAVE_LLD)
if(VOXALY_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
