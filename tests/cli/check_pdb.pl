#!/usr/bin/perl
# Exports a song with `lyrane pdb` and reads the database back with Palm::PDB.
#
#   check_pdb.pl LYRANE SONG.lrn DBNAME
#
# The expected records come from the song file itself: the tone and the tempo (their
# low 16 bits), the event text's length less one, and the event lines joined by LF with
# a final NUL.
use strict;
use warnings;
use File::Temp qw(tempdir);
use Palm::PDB;
use Palm::Raw;

my ($lyrane, $song, $dbname) = @ARGV;
die "usage: check_pdb.pl LYRANE SONG.lrn DBNAME\n" unless defined $dbname;

sub atol { my ($t) = @_; return $t =~ /^[ \t\n\x0B\f\r]*([+-]?[0-9]+)/ ? $1 + 0 : 0 }

open(my $in, '<:raw', $song) or die "$song: $!";
my $file = do { local $/; <$in> };
close $in;
die "$song: does not end with CR LF\n" unless $file =~ s/\r\n\z//;
my @lines = split /\r\n/, $file, -1;
my ($tn) = grep { $lines[$_] =~ /^\)TN/ } 0 .. $#lines;
die "$song: not a song\n" unless defined $tn && $lines[$tn + 4] =~ /^\)EV/;
my @events = @lines[$tn + 5 .. $#lines];
my $text = @events ? join("\n", @events) . "\0" : "\0";

my $dir = tempdir(CLEANUP => 1);
my $out = "$dir/song.PDB";
system($lyrane, 'pdb', $song, '-o', $out) == 0 or die "lyrane pdb failed: $?\n";

my $pdb = Palm::PDB->new;
$pdb->Load($out);
my @fail;
sub expect { my ($what, $got, $want) = @_; push @fail, "$what: got '$got', want '$want'" if $got ne $want }
expect('name', $pdb->{name}, $dbname);
expect('type', $pdb->{type}, 'LRNs');
expect('creator', $pdb->{creator}, 'LRNe');
expect('version', $pdb->{version}, 1);
expect('records', scalar @{$pdb->{records}}, 4);
my @want = (pack('n', atol($lines[$tn + 1]) & 0xFFFF), pack('n', atol($lines[$tn + 3]) & 0xFFFF),
            pack('n', length($text) - 1), $text);
for my $i (0 .. 3) {
    my $record = $pdb->{records}[$i] or last;
    expect("record $i", unpack('H*', $record->{data}), unpack('H*', $want[$i]));
    expect("record $i dirty", $record->{attributes}{dirty} ? 1 : 0, 1);
    expect("record $i category", $record->{category}, 0);
    expect("record $i id", $record->{id}, 0);
}
# Palm::PDB does not look at the total size.
expect('size', -s $out, 118 + length $text);
die join("\n", "$song:", @fail) . "\n" if @fail;
print "$song: ", scalar @events, " event lines, ", -s $out, " bytes\n";
