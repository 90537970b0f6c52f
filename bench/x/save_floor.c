/* The floor of a save: the bytes of a file written to a new file beside the target with
 * fwrite, synced (fsync) and renamed over the target, as any careful program saves.
 *
 *   tanabx_save_floor bytes-file target
 *
 * The bytes are read first (from the page cache, as the benchmark has just written them),
 * which the program being compared does not need to do: the floor is a little high. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s bytes-file target\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 2;
    }
    size_t size = 0, capacity = 1 << 20;
    char* bytes = malloc(capacity);
    for (;;) {
        if (!bytes)
            return 2;
        size += fread(bytes + size, 1, capacity - size, in);
        if (size < capacity)
            break;
        capacity *= 2;
        bytes = realloc(bytes, capacity);
    }
    fclose(in);

    size_t length = strlen(argv[2]);
    char* temp = malloc(length + 5);
    if (!temp)
        return 2;
    memcpy(temp, argv[2], length);
    memcpy(temp + length, ".new", 5);
    FILE* out = fopen(temp, "wb");
    if (!out || fwrite(bytes, 1, size, out) != size || fflush(out) != 0 ||
        fsync(fileno(out)) != 0 || fclose(out) != 0 || rename(temp, argv[2]) != 0) {
        perror(temp);
        return 1;
    }
    free(temp);
    free(bytes);
    return 0;
}
