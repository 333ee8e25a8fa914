// The one translation unit of fontgen that holds the rasteriser and the PNG
// writer. The headers come from the system (libstb-dev), so their own
// warnings stay out of the build.

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
