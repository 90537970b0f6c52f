/* The floor of a start-up with an entry file: read the file whole, split it into its
 * CR LF lines and each line into `title,kind,path`, and stat() every path. Nothing is
 * decoded from CP932: the commas and line ends are single bytes there, and the path
 * bytes go to stat() as they are.
 *
 *   tanabx_stat_floor entry-file
 *
 * The split takes the path after the second comma. A quoted field could hold a comma,
 * but the files the benchmark makes quote nothing, so a plain split does the same work
 * the program's reader has to do at least. Prints how many paths were found. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s entry-file\n", argv[0]);
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 2;
    }
    size_t size = 0, capacity = 1 << 16;
    char* bytes = malloc(capacity + 1);
    for (;;) {
        if (!bytes)
            return 2;
        size_t got = fread(bytes + size, 1, capacity - size, file);
        size += got;
        if (size < capacity)
            break;
        capacity *= 2;
        bytes = realloc(bytes, capacity + 1);
    }
    fclose(file);
    bytes[size] = '\0';

    long lines = 0, present = 0;
    char* line = bytes;
    char* end = bytes + size;
    while (line < end) {
        char* next = memchr(line, '\n', (size_t)(end - line));
        char* stop = next ? next : end;
        if (stop > line && stop[-1] == '\r')
            --stop;
        *stop = '\0';
        char* first = strchr(line, ',');
        char* second = first ? strchr(first + 1, ',') : NULL;
        if (second) {
            struct stat st;
            ++lines;
            if (stat(second + 1, &st) == 0)
                ++present;
        }
        line = next ? next + 1 : end;
    }
    free(bytes);
    printf("%ld of %ld paths present\n", present, lines);
    return 0;
}
