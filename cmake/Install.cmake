# cmake --install BUILD --prefix DIR lays out
#   DIR/bin/                       slvhost, slvdump, the benchmarks
#   DIR/lib/                       the shared stand-ins
#   DIR/plugins/SolvaneExport.bundle/   the module, Info.json, Resources/, Frameworks/
# Every RUNPATH is relative to $ORIGIN, so the tree works wherever it is
# moved; slvhost finds the bundle beside its own folder.
set(SLV_INSTALL_BUNDLE plugins/SolvaneExport.bundle)

install(TARGETS slvhost slvdump RUNTIME DESTINATION bin)
install(TARGETS slvplatform LIBRARY DESTINATION lib)
install(TARGETS slvkit LIBRARY DESTINATION ${SLV_INSTALL_BUNDLE}/Frameworks NAMELINK_SKIP)
install(TARGETS SolvaneExport LIBRARY DESTINATION ${SLV_INSTALL_BUNDLE})
set_target_properties(SolvaneExport PROPERTIES INSTALL_RPATH "$ORIGIN/Frameworks;$ORIGIN/../../lib")
install(FILES ${SLV_BUNDLE_DIR}/Info.json DESTINATION ${SLV_INSTALL_BUNDLE})
# The libraries need none of ours beside them.
set_target_properties(slvplatform slvkit PROPERTIES INSTALL_RPATH "")
# The resource files are installed by resources/CMakeLists.txt, the
# benchmarks by bench/CMakeLists.txt.
