`timescale 1ns/1ps
/* multi
   line */ module top(input [1:0] a, input \b.c , output y, z, output [1:0] w);
  wire n1, n2;
  wire n3 = a[0] ^ a[1] ^ \b.c ;
  and g1 (n1, a[0], a[1], \b.c );   // named
  nor (n2, n1, n3);
  assign y = ~(n1 | n2) & a[1] & 1'b1, z = n3 | 1'b1;
  assign w[0] = \b.c ;
  not (w[1], n4, n2);
  assign u = a[0] ^ 1'b1;
endmodule
