# Precompiled headers: the standard, Qt and test-framework headers that most files of a target
# include are parsed once per target instead of once per file, which roughly halves a fresh
# build on a small machine. They are listed in headers of our own rather than directly: in the
# header CMake generates (a system header) GCC 12 warns falsely about std::string's inlined copies.
set(KORVAN_PCH_STANDARD ${CMAKE_SOURCE_DIR}/cmake/pch/standard_headers.h)
set(KORVAN_PCH_QT ${CMAKE_SOURCE_DIR}/cmake/pch/qt_headers.h)
set(KORVAN_PCH_TEST ${CMAKE_SOURCE_DIR}/cmake/pch/test_headers.h)
