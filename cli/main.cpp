#include <cstdio>

int main()
{
    std::fputs("usage: brimwell-cli [--match-case] --find TEXT --replace TEXT PATH...\n", stdout);
    return 0;
}
