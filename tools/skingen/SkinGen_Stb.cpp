// The one translation unit of skingen that holds the PNG writer (from the
// system's libstb-dev, so its own warnings stay out of the build).

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
