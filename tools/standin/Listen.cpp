/*
 * Binds a server's socket without port sharing and, on failure, finds out why. The server's bind
 * calls report no cause, so bindFailure repeats the attempt on a socket of its own and reads
 * errno.
 */
#include "Listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace standin {

namespace {

void reuseAddressOnly(socket_t sock) {
  // SO_REUSEADDR only lets a restart bind past connections in TIME_WAIT; on
  // Linux it never lets two sockets listen on one port.
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

} // namespace

std::string bindFailure(const std::string &host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  const int sock = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (sock < 0)
    return std::strerror(errno);
  // The probe needs the server's own option, or connections in TIME_WAIT could be reported as a
  // taken port.
  reuseAddressOnly(sock);
  int result = -1;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(uint16_t(port));
    inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
    result = ::bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    result = ::bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(sock);
  // The probe succeeded where the server did not, for example because the port was freed in
  // between, so no precise cause is known.
  if (result == 0)
    return "the address could not be bound";
  if (error == EADDRINUSE)
    return "port " + std::to_string(port) + " is taken by another program";
  return std::strerror(error);
}

int bindExclusively(httplib::Server &server, const std::string &host, int port, const char *program,
                    bool quiet) {
  // Must come before binding, because httplib applies the options when it creates the socket.
  server.set_socket_options(reuseAddressOnly);
  if (port == 0) {
    const int any = server.bind_to_any_port(host);
    if (any > 0)
      return any;
  } else if (server.bind_to_port(host, port)) {
    return port;
  }
  // quiet drops only the message and the probe; the result is still -1.
  if (!quiet)
    std::fprintf(stderr, "%s: cannot listen on %s:%d: %s\n", program, host.c_str(), port,
                 bindFailure(host, port).c_str());
  return -1;
}

} // namespace standin
