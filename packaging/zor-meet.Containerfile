# The ZOR meeting server in a container. From the top of the source tree:
#   podman build -f packaging/zor-meet.Containerfile -t zor-meet .
#   podman run -d --name zor-meet -p 7412:7412/udp -p 7413:7413/tcp zor-meet
# (docker takes the same two commands.) Flags after the image name replace
# the defaults below; its log goes to the container's standard error.
FROM debian:bookworm AS build
RUN apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      cmake ninja-build g++ libpng-dev pkg-config && rm -rf /var/lib/apt/lists/*
COPY . /src
RUN cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF -DZOR_SDL=OFF \
    && cmake --build /build --target zor-meet

FROM debian:bookworm-slim
COPY --from=build /build/zor-meet /usr/local/bin/zor-meet
USER 65534:65534
EXPOSE 7412/udp 7413/tcp
ENTRYPOINT ["/usr/local/bin/zor-meet"]
CMD ["--udp-port", "7412", "--page-port", "7413"]
