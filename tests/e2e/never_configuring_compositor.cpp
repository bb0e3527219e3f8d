// A Wayland compositor for the tests that never shows a window: it offers what a client needs to
// make one (wl_compositor, wl_subcompositor, wl_shm, one wl_output, a wl_seat, xdg_wm_base),
// answers every request, and never sends an xdg_surface its configure. Started as
// `never_configuring_compositor SOCKET [ASKED]`, it listens on that path and runs until it is
// ended; given ASKED, it makes that file once a client asks for a toplevel window (SDL 2 does as
// it shows the window, and waits there for the configure from then on).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-server-protocol.h"

namespace {

const char* askedPath = nullptr;  // the file made once a toplevel is asked for, or null

// Every request of every object: a destructor ends the object, a new object is made of the
// interface the request names, a file descriptor passed is closed; nothing else is answered.
int Dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message,
             wl_argument* arguments) {
  auto* resource = static_cast<wl_resource*>(target);
  wl_client* client = wl_resource_get_client(resource);
  int argument = 0;
  for (const char* type = message->signature; *type != '\0'; type++) {
    if ((*type >= '0' && *type <= '9') || *type == '?') continue;
    if (*type == 'n' && message->types[argument] != nullptr) {
      wl_resource* made =
          wl_resource_create(client, message->types[argument], wl_resource_get_version(resource),
                             arguments[argument].n);
      if (made == nullptr) {
        wl_client_post_no_memory(client);
        return 0;
      }
      wl_resource_set_dispatcher(made, Dispatch, nullptr, nullptr, nullptr);
    } else if (*type == 'h') {
      close(arguments[argument].h);
    }
    argument++;
  }
  (void)opcode;
  if (askedPath != nullptr && std::strcmp(message->name, "get_toplevel") == 0) {
    int asked = open(askedPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (asked >= 0) close(asked);
    askedPath = nullptr;
  }
  if (std::strcmp(message->name, "destroy") == 0 || std::strcmp(message->name, "release") == 0)
    wl_resource_destroy(resource);
  return 0;
}

wl_resource* Bound(wl_client* client, const wl_interface* interface, std::uint32_t version,
                   std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, interface, static_cast<int>(version), id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_dispatcher(resource, Dispatch, nullptr, nullptr, nullptr);
  return resource;
}

void BindPlain(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  Bound(client, static_cast<const wl_interface*>(data), version, id);
}

void BindShm(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* shm = Bound(client, &wl_shm_interface, version, id);
  if (shm == nullptr) return;
  wl_shm_send_format(shm, WL_SHM_FORMAT_ARGB8888);
  wl_shm_send_format(shm, WL_SHM_FORMAT_XRGB8888);
}

// One 1024 x 768 output at scale 1.
void BindOutput(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* output = Bound(client, &wl_output_interface, version, id);
  if (output == nullptr) return;
  wl_output_send_geometry(output, 0, 0, 270, 203, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Tests", "Silent",
                          WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1024, 768, 60000);
  if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(output, 1);
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(output);
}

// A seat with no device: SDL 2.26 takes a seat for granted.
void BindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* seat = Bound(client, &wl_seat_interface, version, id);
  if (seat == nullptr) return;
  wl_seat_send_capabilities(seat, 0);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(seat, "seat0");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: never_configuring_compositor SOCKET [ASKED]\n");
    return 2;
  }
  if (argc == 3) askedPath = argv[2];
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) {
    std::fprintf(stderr, "never_configuring_compositor: the socket's path is too long\n");
    return 2;
  }
  std::strcpy(address.sun_path, argv[1]);
  int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(argv[1]);
  if (listening < 0 ||
      bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listening, 16) != 0) {
    std::perror("never_configuring_compositor: listening");
    return 1;
  }
  wl_display* display = wl_display_create();
  if (display == nullptr || wl_display_add_socket_fd(display, listening) != 0) {
    std::fprintf(stderr, "never_configuring_compositor: no display\n");
    return 1;
  }
  wl_global_create(display, &wl_compositor_interface, 4,
                   const_cast<wl_interface*>(&wl_compositor_interface), BindPlain);
  wl_global_create(display, &wl_subcompositor_interface, 1,
                   const_cast<wl_interface*>(&wl_subcompositor_interface), BindPlain);
  wl_global_create(display, &wl_shm_interface, 1, nullptr, BindShm);
  wl_global_create(display, &wl_output_interface, 3, nullptr, BindOutput);
  wl_global_create(display, &wl_seat_interface, 5, nullptr, BindSeat);
  wl_global_create(display, &xdg_wm_base_interface, xdg_wm_base_interface.version,
                   const_cast<wl_interface*>(&xdg_wm_base_interface), BindPlain);
  std::printf("listening on %s\n", argv[1]);
  std::fflush(stdout);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
