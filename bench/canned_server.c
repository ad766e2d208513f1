/*
 * A canned-reply HTTP/1.1 server for the RPC benchmark: fast enough that the
 * clients it serves, not the server, set the figures.
 *
 *     canned_server REPLY_FILE
 *         listens on 127.0.0.1 port 0, prints the port and a newline, and
 *         answers every POST, on connections kept alive, with the file's
 *         bytes as a JSON body (read once at start); other methods get 405.
 *         Serves until its standard input reaches end of file.
 *     canned_server --round-trip PORT COUNT
 *         the server's own floor: COUNT small POSTs one after another on one
 *         kept connection to a server on 127.0.0.1:PORT, each reply read
 *         whole; prints "N ns/round trip".
 *
 * One thread and poll(): the benchmark calls one request at a time, so a
 * thread per connection would only add hand-overs; several connections are
 * still served (a client may open a fresh one after a reply it did not like).
 * Standard C and POSIX only, so the benchmark can build it with any cc.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <arpa/inet.h>

#define MAX_CONNECTIONS 64
/* A request larger than this (head and body) closes its connection. */
#define MAX_REQUEST (1 << 20)

struct connection {
  int fd;
  char *in;          /* bytes received and not yet answered */
  size_t in_len;
  const char *out;   /* reply being sent; points at a canned reply */
  size_t out_len, out_sent;
};

static const char *ok_reply, *refused_reply;
static size_t ok_len, refused_len;

static void fail(const char *what) {
  perror(what);
  exit(1);
}

static char *read_file(const char *path, size_t *len) {
  FILE *file = fopen(path, "rb");
  if (!file) fail(path);
  if (fseek(file, 0, SEEK_END) != 0) fail(path);
  long size = ftell(file);
  if (size < 0 || fseek(file, 0, SEEK_SET) != 0) fail(path);
  char *data = malloc((size_t)size + 1);
  if (!data || fread(data, 1, (size_t)size, file) != (size_t)size) fail(path);
  fclose(file);
  *len = (size_t)size;
  return data;
}

static char *make_reply(const char *status, const char *body, size_t body_len, size_t *len) {
  char head[256];
  int head_len = snprintf(head, sizeof head,
                          "HTTP/1.1 %s\r\nContent-Type: application/json\r\n"
                          "Content-Length: %zu\r\n\r\n",
                          status, body_len);
  char *reply = malloc((size_t)head_len + body_len);
  if (!reply) fail("malloc");
  memcpy(reply, head, (size_t)head_len);
  memcpy(reply + head_len, body, body_len);
  *len = (size_t)head_len + body_len;
  return reply;
}

static void set_nodelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

/* The end of the head ("\r\n\r\n") within data, or NULL. */
static const char *head_end(const char *data, size_t len) {
  for (size_t i = 3; i < len; ++i) {
    if (data[i] == '\n' && data[i - 1] == '\r' && data[i - 2] == '\n' && data[i - 3] == '\r') {
      return data + i + 1;
    }
  }
  return NULL;
}

/* The Content-Length of a head (0 when absent), or -1 when it is unreadable. */
static long content_length(const char *head, size_t len) {
  static const char name[] = "\r\ncontent-length:";
  const size_t name_len = sizeof name - 1;
  for (size_t i = 0; i + name_len <= len; ++i) {
    if (strncasecmp(head + i, name, name_len) == 0) {
      const char *p = head + i + name_len;
      while (p < head + len && *p == ' ') ++p;
      long value = 0;
      if (p == head + len || *p < '0' || *p > '9') return -1;
      while (p < head + len && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > MAX_REQUEST) return -1;
      }
      return value;
    }
  }
  return 0;
}

/*
 * Takes the first whole request off the connection's input and sets its
 * reply. Returns 1 when a reply was set, 0 when more input is needed, -1 when
 * the connection must close.
 */
static int take_request(struct connection *c) {
  const char *end = head_end(c->in, c->in_len);
  if (!end) return c->in_len >= MAX_REQUEST ? -1 : 0;
  size_t head_len = (size_t)(end - c->in);
  long body_len = content_length(c->in, head_len);
  if (body_len < 0) return -1;
  size_t whole = head_len + (size_t)body_len;
  if (c->in_len < whole) return 0;
  int post = c->in_len >= 5 && memcmp(c->in, "POST ", 5) == 0;
  c->out = post ? ok_reply : refused_reply;
  c->out_len = post ? ok_len : refused_len;
  c->out_sent = 0;
  memmove(c->in, c->in + whole, c->in_len - whole);
  c->in_len -= whole;
  return 1;
}

static void close_connection(struct connection *c) {
  close(c->fd);
  free(c->in);
  memset(c, 0, sizeof *c);
  c->fd = -1;
}

/* Sends what the socket takes of the pending reply; -1 when the peer is gone. */
static int send_pending(struct connection *c) {
  while (c->out_sent < c->out_len) {
    ssize_t n = send(c->fd, c->out + c->out_sent, c->out_len - c->out_sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    c->out_sent += (size_t)n;
  }
  c->out = NULL;
  return 0;
}

/* Reads what has arrived and answers whole requests, one reply in flight at a time. */
static int serve_input(struct connection *c) {
  char chunk[65536];
  ssize_t n = recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0) return -1;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  char *grown = realloc(c->in, c->in_len + (size_t)n);
  if (!grown) return -1;
  c->in = grown;
  memcpy(c->in + c->in_len, chunk, (size_t)n);
  c->in_len += (size_t)n;
  while (!c->out) {
    int taken = take_request(c);
    if (taken <= 0) return taken;
    if (send_pending(c) < 0) return -1;
  }
  return 0;
}

static int listen_on_loopback(void) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, (struct sockaddr *)&address, sizeof address) != 0) fail("bind");
  if (listen(fd, 64) != 0) fail("listen");
  socklen_t size = sizeof address;
  if (getsockname(fd, (struct sockaddr *)&address, &size) != 0) fail("getsockname");
  printf("%d\n", ntohs(address.sin_port));
  fflush(stdout);
  return fd;
}

static int serve(const char *reply_file) {
  size_t body_len;
  char *body = read_file(reply_file, &body_len);
  ok_reply = make_reply("200 OK", body, body_len, &ok_len);
  refused_reply = make_reply("405 Method Not Allowed", "", 0, &refused_len);
  free(body);

  int listener = listen_on_loopback();
  /* Slot 0: standard input (its end stops the server); 1: the listener. */
  struct pollfd fds[2 + MAX_CONNECTIONS];
  struct connection connections[MAX_CONNECTIONS];
  for (int i = 0; i < MAX_CONNECTIONS; ++i) {
    memset(&connections[i], 0, sizeof connections[i]);
    connections[i].fd = -1;
  }
  for (;;) {
    fds[0] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
    fds[1] = (struct pollfd){.fd = listener, .events = POLLIN};
    for (int i = 0; i < MAX_CONNECTIONS; ++i) {
      struct connection *c = &connections[i];
      fds[2 + i] = (struct pollfd){.fd = c->fd, .events = c->out ? POLLOUT : POLLIN};
    }
    if (poll(fds, 2 + MAX_CONNECTIONS, -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (fds[0].revents) {
      char drain[4096];
      ssize_t n = read(STDIN_FILENO, drain, sizeof drain);
      if (n <= 0) return 0;
    }
    if (fds[1].revents & POLLIN) {
      int fd = accept(listener, NULL, NULL);
      if (fd >= 0) {
        int slot = 0;
        while (slot < MAX_CONNECTIONS && connections[slot].fd >= 0) ++slot;
        if (slot == MAX_CONNECTIONS) {
          close(fd);
        } else {
          set_nodelay(fd);
          connections[slot].fd = fd;
        }
      }
    }
    for (int i = 0; i < MAX_CONNECTIONS; ++i) {
      struct connection *c = &connections[i];
      short events = fds[2 + i].revents;
      if (c->fd < 0 || !events) continue;
      int status = 0;
      if (c->out) {
        status = send_pending(c);
        /* Requests that arrived while the reply was going out. */
        while (status == 0 && !c->out) {
          int taken = take_request(c);
          if (taken <= 0) {
            status = taken;
            break;
          }
          status = send_pending(c);
        }
      } else {
        status = serve_input(c);
      }
      if (status < 0) close_connection(c);
    }
  }
}

static double now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int round_trip(int port, long count) {
  static const char body[] = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}";
  char request[256];
  const int request_len = snprintf(request, sizeof request,
                                   "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                   "Content-Length: %zu\r\n\r\n%s",
                                   sizeof body - 1, body);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((uint16_t)port);
  if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0) fail("connect");
  set_nodelay(fd);

  size_t capacity = 1 << 16, filled = 0;
  char *in = malloc(capacity);
  if (!in) fail("malloc");
  double start = now_ns();
  for (long i = 0; i < count; ++i) {
    if (send(fd, request, (size_t)request_len, MSG_NOSIGNAL) != request_len) fail("send");
    /* Read until the head and the whole body are in. */
    size_t whole = 0;
    for (;;) {
      const char *end = head_end(in, filled);
      if (end) {
        size_t head_len = (size_t)(end - in);
        long body_len = content_length(in, head_len);
        if (body_len < 0) {
          fprintf(stderr, "canned_server: unreadable reply head\n");
          return 1;
        }
        whole = head_len + (size_t)body_len;
        if (filled >= whole) break;
      }
      if (filled == capacity) {
        capacity *= 2;
        in = realloc(in, capacity);
        if (!in) fail("realloc");
      }
      ssize_t n = recv(fd, in + filled, capacity - filled, 0);
      if (n <= 0) fail("recv");
      filled += (size_t)n;
    }
    memmove(in, in + whole, filled - whole);
    filled -= whole;
  }
  double elapsed = now_ns() - start;
  printf("%.0f ns/round trip\n", elapsed / (double)count);
  free(in);
  close(fd);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 2) return serve(argv[1]);
  if (argc == 4 && strcmp(argv[1], "--round-trip") == 0) {
    return round_trip(atoi(argv[2]), atol(argv[3]));
  }
  fprintf(stderr, "usage: canned_server REPLY_FILE | canned_server --round-trip PORT COUNT\n");
  return 2;
}
