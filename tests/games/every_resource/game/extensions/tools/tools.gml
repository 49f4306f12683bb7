#define ext_double
return argument0 * 2;
#define ext_half
return argument0 / 2;
