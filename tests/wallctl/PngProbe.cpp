// png_probe FILE TOP BOTTOM: decodes a PNG with cairo and prints its width,
// its height and how many pixels of the rows TOP to BOTTOM - 1 differ from
// the top left one (the background): text drawn there shows as such pixels.
// The Windows job tests read wallctl.exe's pictures through it, under the
// same emulator, since the test script itself cannot decode a PNG.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: png_probe FILE TOP BOTTOM\n");
    return 2;
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(cairo_image_surface_create_from_png(argv[1]),
                                                                          cairo_surface_destroy);
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(cairo_surface_status(png.get())));
    return 1;
  }
  const int width = cairo_image_surface_get_width(png.get());
  const int height = cairo_image_surface_get_height(png.get());
  const int stride = cairo_image_surface_get_stride(png.get());
  const unsigned char* data = cairo_image_surface_get_data(png.get());
  const auto pixel = [&](int x, int y) {
    return *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4) & 0xFFFFFF;
  };
  const int top = std::atoi(argv[2]);
  const int bottom = std::atoi(argv[3]);
  long inked = 0;
  for (int y = top < 0 ? 0 : top; y < bottom && y < height; ++y) {
    for (int x = 0; x < width; ++x) inked += pixel(x, y) != pixel(0, 0);
  }
  std::printf("%d %d %ld\n", width, height, inked);
  return 0;
}
