/* A module whose thread-local block is reached through __tls_get_addr: loaded
   at run time, it gets a block of its own in each thread, allocated with
   malloc at the thread's first use (the way the OpenGL driver's code
   generator has its own). Used by the leak-check test of the drawing tests. */
__attribute__((tls_model("global-dynamic"))) __thread char vix_dtls_block[24];

char* vix_dtls_block_address(void) { return vix_dtls_block; }
