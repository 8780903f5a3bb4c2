# The DOS runtime's sources, named once for the DOS build, the host tests,
# the fuzz target and the lint: the streams, which build on an x86 host too
# and are tested there, and the DOS calls and start-up, for DOS alone.
set(dosrt_dir ${CMAKE_CURRENT_LIST_DIR})
set(DOSRT_STREAMS ${dosrt_dir}/file.cpp ${dosrt_dir}/write.cpp ${dosrt_dir}/read.cpp ${dosrt_dir}/format.cpp)
set(DOSRT_DOS ${dosrt_dir}/sys.cpp ${dosrt_dir}/start.cpp)
