#pragma once

// Binding a stand-in's listening socket. cpp-httplib sets SO_REUSEPORT by
// default, which lets a second server listen on a port that is already
// taken and split the connections with the first; the stand-ins bind
// exclusively instead, and a taken port is reported as such.

#include <httplib.h>

#include <string>

namespace standin {

// Binds `server` to host:port (port 0: any free port). Returns the port, or
// -1 after printing why to standard error, prefixed with `program`.
int bindExclusively(httplib::Server &server, const std::string &host, int port, const char *program,
                    bool quiet = false);

// Why host:port cannot be bound, in a few words ("port 47443 is taken").
std::string bindFailure(const std::string &host, int port);

} // namespace standin
