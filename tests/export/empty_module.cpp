// A shared library without any entry function.
extern "C" int slv_not_a_plugin() { return 0; }
