// Flip-flops with an asynchronous reset and an enable: cut like any other.
module counter (input clk, input rst_n, input en, output reg [2:0] count, output wrap);
  always @(posedge clk or negedge rst_n)
    if (!rst_n) count <= 3'd0;
    else if (en) count <= count + 3'd1;
  assign wrap = &count;
endmodule
