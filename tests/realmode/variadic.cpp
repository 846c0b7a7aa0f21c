// A variadic function, whose arguments its caller leaves on the stack: the 16-bit call check
// must refuse the source that declares it.
int sum(int count, ...);
