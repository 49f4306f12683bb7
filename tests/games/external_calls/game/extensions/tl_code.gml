#define tl_describe
// Game code of the package, calling its library functions.
return "n=" + string(tl_twice(argument0));
#define tl_init
global.inited = tl_count();
#define tl_final
show_debug_message("final " + string(tl_count()));
