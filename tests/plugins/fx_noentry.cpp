// fx_noentry: a library that loads but exports no VST 2.x entry point.
#if defined(_WIN32)
extern "C" int fxNothing() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int fxNothing() { return 0; }
#endif
